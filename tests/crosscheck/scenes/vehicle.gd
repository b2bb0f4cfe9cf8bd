# A four-wheel car of 1000 kg on a flat floor: settling on its suspension, accelerating with the
# rear wheels, braking on all four, then a run with the front wheels turned.
extends SceneTree

var frame = 0
var car
var wheels = []

func _init():
	var floor_body = StaticBody.new()
	var floor_shape = CollisionShape.new()
	floor_shape.shape = BoxShape.new()
	floor_shape.shape.extents = Vector3(25, 0.5, 25)
	floor_body.add_child(floor_shape)
	floor_body.translation = Vector3(0, -0.5, 0)
	get_root().add_child(floor_body)
	car = VehicleBody.new()
	car.mass = 1000
	car.can_sleep = false
	var shape = CollisionShape.new()
	shape.shape = BoxShape.new()
	shape.shape.extents = Vector3(0.9, 0.25, 2.0)
	car.add_child(shape)
	car.translation = Vector3(0, 1.0, 0)
	var places = [Vector3(0.8, -0.3, 1.4), Vector3(-0.8, -0.3, 1.4), Vector3(0.8, -0.3, -1.4), Vector3(-0.8, -0.3, -1.4)]
	for i in range(4):
		var w = VehicleWheel.new()
		w.translation = places[i]
		w.wheel_radius = 0.35
		w.wheel_rest_length = 0.3
		w.suspension_stiffness = 40
		w.damping_compression = 4
		w.damping_relaxation = 5
		w.use_as_steering = i < 2
		w.use_as_traction = i >= 2
		car.add_child(w)
		wheels.append(w)
	get_root().add_child(car)

func drive(engine, brake, steering):
	for w in wheels:
		w.engine_force = engine if w.use_as_traction else 0.0
		w.brake = brake
		w.steering = steering if w.use_as_steering else 0.0

func report(label):
	var basis = car.global_transform.basis
	print("@ %s %d %.9f %.9f %.9f %.9f %.9f %.9f %.9f" % [label, frame, car.translation.x, car.translation.y, car.translation.z,
			car.linear_velocity.length(), basis.z.x, basis.z.z, wheels[0].get_rpm()])

func _iteration(_delta):
	frame += 1
	if frame == 120:
		drive(1500, 0, 0)
	elif frame == 240:
		drive(0, 40, 0)
	elif frame == 300:
		drive(1000, 0, 0.3)
	if frame % 20 == 0:
		report("car")
	if frame >= 480:
		quit()
