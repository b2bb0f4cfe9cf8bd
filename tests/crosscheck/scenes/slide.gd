# Boxes sliding to a stop on a static floor (friction 0.5 on the boxes, 1 on the floor): one
# straight along +X, one diagonally.
extends SceneTree

var frame = 0
var straight
var diagonal

func make_box(x, velocity):
	var body = RigidBody.new()
	var shape = CollisionShape.new()
	shape.shape = BoxShape.new()
	shape.shape.extents = Vector3(0.5, 0.5, 0.5)
	body.add_child(shape)
	var material = PhysicsMaterial.new()
	material.friction = 0.5
	body.physics_material_override = material
	body.translation = Vector3(x, 0.49, 0)
	body.linear_velocity = velocity
	body.can_sleep = false
	get_root().add_child(body)
	return body

func _init():
	var floor_body = StaticBody.new()
	var floor_shape = CollisionShape.new()
	floor_shape.shape = BoxShape.new()
	floor_shape.shape.extents = Vector3(50, 0.5, 50)
	floor_body.add_child(floor_shape)
	floor_body.translation = Vector3(0, -0.5, 0)
	get_root().add_child(floor_body)
	straight = make_box(0, Vector3(4, 0, 0))
	diagonal = make_box(-10, Vector3(3, 0, 3))

func _iteration(_delta):
	frame += 1
	if frame % 10 == 0:
		print("@ straight %d %.9f %.9f %.9f" % [frame, straight.translation.x, straight.translation.y, straight.linear_velocity.x])
		print("@ diagonal %d %.9f %.9f %.9f" % [frame, diagonal.translation.x, diagonal.translation.z, diagonal.linear_velocity.length()])
	if frame >= 90:
		quit()
