# A 1 m box dropped from 1.5 m onto a static floor box: its height while it settles, and the
# frame it falls asleep.
extends SceneTree

var frame = 0
var body
var asleep_at = -1

func _init():
	var floor_body = StaticBody.new()
	var floor_shape = CollisionShape.new()
	floor_shape.shape = BoxShape.new()
	floor_shape.shape.extents = Vector3(20, 0.5, 20)
	floor_body.add_child(floor_shape)
	floor_body.translation = Vector3(0, -0.5, 0)
	get_root().add_child(floor_body)
	body = RigidBody.new()
	var shape = CollisionShape.new()
	shape.shape = BoxShape.new()
	shape.shape.extents = Vector3(0.5, 0.5, 0.5)
	body.add_child(shape)
	body.translation = Vector3(0, 2.0, 0)
	get_root().add_child(body)

func _iteration(_delta):
	frame += 1
	if body.sleeping and asleep_at < 0:
		asleep_at = frame
	if frame % 10 == 0:
		print("@ box %d %.9f %.9f" % [frame, body.translation.y, body.linear_velocity.y])
	if frame >= 240:
		print("@ asleep %d" % asleep_at)
		quit()
