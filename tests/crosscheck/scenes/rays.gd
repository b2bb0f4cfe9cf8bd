# Rays against a static box (turned about Y) and a static sphere.
extends SceneTree

var frame = 0

func _init():
	var box_body = StaticBody.new()
	var box_shape = CollisionShape.new()
	box_shape.shape = BoxShape.new()
	box_shape.shape.extents = Vector3(1, 0.5, 2)
	box_body.add_child(box_shape)
	box_body.transform = Transform(Basis(Vector3(0, 1, 0), 0.5), Vector3(0, 1, 0))
	get_root().add_child(box_body)
	var ball_body = StaticBody.new()
	var ball_shape = CollisionShape.new()
	ball_shape.shape = SphereShape.new()
	ball_shape.shape.radius = 1.5
	ball_body.add_child(ball_shape)
	ball_body.translation = Vector3(6, 2, 0)
	get_root().add_child(ball_body)

func cast(name, from, to):
	var hit = get_root().get_world().direct_space_state.intersect_ray(from, to)
	if hit.empty():
		print("@ %s miss" % name)
	else:
		print("@ %s %.9f %.9f %.9f %.9f %.9f %.9f" % [name, hit.position.x, hit.position.y, hit.position.z, hit.normal.x, hit.normal.y, hit.normal.z])

func _iteration(_delta):
	frame += 1
	if frame == 3:
		cast("box_down", Vector3(0.3, 5, 0.2), Vector3(0.3, -5, 0.2))
		cast("box_side", Vector3(-5, 1.2, 0.4), Vector3(5, 1.2, 0.4))
		cast("box_slant", Vector3(-3, 4, -3), Vector3(2, -1, 1))
		cast("box_miss", Vector3(-5, 3, 0), Vector3(5, 3, 0))
		cast("box_inside", Vector3(0, 1, 0), Vector3(0, 1, 5))
		cast("ball_down", Vector3(6.5, 9, 0.3), Vector3(6.5, -9, 0.3))
		cast("ball_side", Vector3(0, 2.5, 3), Vector3(12, 2.5, -3))
		cast("ball_graze", Vector3(4, 3.6, -5), Vector3(4, 3.6, 5))
		cast("ball_inside", Vector3(6, 2, 0), Vector3(9, 2, 0))
		quit()
