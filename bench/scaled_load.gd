# The peer's full-load field (load.gd) scaled as bench/FullLoad scales RingGuard's: each gun fires SCALE
# bullets a volley (SCALE guns stand at each gun's place), SCALE enemies leave the centre at each release,
# and both pools are SCALE times as large. Nothing else of the peer's field changes. Run it from the
# directory that holds load.gd, as scripts/bench does:
#   godot3-server --fixed-fps 60 -s /path/to/bench/scaled_load.gd -- SECONDS scale=SCALE
extends "res://load.gd"

var field_scale = 1


func _initialize():
	._initialize()
	for a in OS.get_cmdline_args():
		if a.begins_with("scale="):
			if not a.substr(6).is_valid_integer() or int(a.substr(6)) < 1:
				printerr("scaled_load.gd: scale must be a whole number of at least 1, not '%s'" % a.substr(6))
				quit(2)
				return
			field_scale = int(a.substr(6))
	for gun in carrier.get_children():
		for i in range(field_scale - 1):
			var twin = Node2D.new()
			twin.position = gun.position
			carrier.add_child(twin)
	var bullet_pool = bullets.size()
	for i in range(bullet_pool * (field_scale - 1)):
		var b = pooled(bullets, 0.12, "bullet")
		b.visible = false
		b.connect("area_entered", self, "_on_bullet_hit", [b])
	var enemy_pool = enemies.size()
	for i in range(enemy_pool * (field_scale - 1)):
		pooled(enemies, 0.5, "enemy").scale = Vector2(0.001, 0.001)
	start_us = OS.get_ticks_usec()  # the frames are timed, not the making of the larger field


# One more area for a pool of the peer's, off the field until it is used, as the peer makes its own.
func pooled(pool, radius, kind):
	var a = make_area(radius)
	a.set_meta("kind", kind)
	a.set_meta("on", false)
	center_node.add_child(a)
	pool.append(a)
	return a


func _idle(delta):
	var released = ei
	var done = ._idle(delta)
	if ei != released:
		# The peer released this beat's one enemy: the rest of the beat's leave with it.
		for i in range(field_scale - 1):
			var e = enemies[ei]
			ei = (ei + 1) % enemies.size()
			e.position = Vector2.ZERO
			e.scale = Vector2(0.001, 0.001)
			e.rotation = deg2rad(rng.randi_range(0, 359))
			set_on(e, true)
	return done
