# Two spheres falling freely from rest: one with the world's damping (0.1), one with its own
# damping of 0.6 (added to the world's).
extends SceneTree

var frame = 0
var plain
var damped

func sphere_body(x, damp):
	var body = RigidBody.new()
	var shape = CollisionShape.new()
	shape.shape = SphereShape.new()
	shape.shape.radius = 0.5
	body.add_child(shape)
	body.translation = Vector3(x, 100, 0)
	body.linear_damp = damp
	get_root().add_child(body)
	return body

func _init():
	plain = sphere_body(0, -1)
	damped = sphere_body(5, 0.6)

func _iteration(_delta):
	frame += 1
	if frame % 20 == 0:
		print("@ plain %d %.9f %.9f" % [frame, plain.translation.y, plain.linear_velocity.y])
		print("@ damped %d %.9f %.9f" % [frame, damped.translation.y, damped.linear_velocity.y])
	if frame >= 120:
		quit()
