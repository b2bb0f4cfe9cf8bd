/*
 * Gives godot-cpp objects a host-side life: each Object gets a fresh instance id and is entered in
 * a process-wide id table on construction and removed on destruction, which is how ObjectDB and
 * Variant tell live objects from stale ones. Property access, method lookup and calls go through
 * host::EngineClassDB by class name. An object bound to an extension class through
 * _extension_class routes notifications, to_string and freeing through that class's registered
 * callbacks when they exist. Memory functions map onto the C heap and RefCounted keeps a plain
 * counter.
 */
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/core/object.hpp>
#include <host/engine_class_db.hpp>
#include <host/error_channel.hpp>

#include <unordered_map>

namespace godot {

namespace {
std::unordered_map<uint64_t, Object *> &object_db() {
	// Allocated with new and never destroyed, so the table is still usable for objects destroyed
	// during static destruction.
	static std::unordered_map<uint64_t, Object *> &db = *new std::unordered_map<uint64_t, Object *>();
	return db;
}
// Ids are never reused, so a stale id finds nothing.
uint64_t next_instance_id = 1;
} // namespace

Object::Object() {
	// Ids start at 1, so an id of 0 never names a live object.
	_instance_id = next_instance_id++;
	object_db()[_instance_id] = this;
}

Object::~Object() {
	object_db().erase(_instance_id);
}

String Object::get_class() const {
	return _host_get_class();
}

bool Object::is_class(const String &p_class) const {
	return _host_is_class(p_class);
}

void Object::set(const StringName &p_property, const Variant &p_value) {
	host::EngineClassDB::set_property(this, p_property, p_value);
}

Variant Object::get(const StringName &p_property) const {
	Variant r;
	host::EngineClassDB::get_property(this, p_property, r);
	return r;
}

bool Object::has_method(const StringName &p_method) const {
	return host::EngineClassDB::find_method(get_class(), p_method) != nullptr;
}

void Object::notification(int32_t p_what, bool p_reversed) {
	// Engine classes handle a notification before the extension does, and after it when reversed.
	const host::ClassRecord *rec = _extension_class.is_empty() ? nullptr : host::EngineClassDB::find(_extension_class);
	if (!p_reversed) {
		_host_engine_notification(p_what);
		// A record without a notification callback falls back to _host_ext_notification for the
		// extension part.
		if (rec && rec->info.notification_func) {
			rec->info.notification_func(reinterpret_cast<GDExtensionClassInstancePtr>(this), p_what, false);
		} else if (!_extension_class.is_empty()) {
			_host_ext_notification(p_what, false);
		}
	} else {
		if (rec && rec->info.notification_func) {
			rec->info.notification_func(reinterpret_cast<GDExtensionClassInstancePtr>(this), p_what, true);
		} else if (!_extension_class.is_empty()) {
			_host_ext_notification(p_what, true);
		}
		_host_engine_notification(p_what);
	}
}

String Object::_host_default_to_string() const {
	return "<" + get_class() + "#" + String::num_uint64(get_instance_id()) + ">";
}

String Object::to_string() {
	const host::ClassRecord *rec = _extension_class.is_empty() ? nullptr : host::EngineClassDB::find(_extension_class);
	// to_string_func can decline by leaving valid false, which falls back to the default form,
	// such as "<Object#3>".
	if (rec && rec->info.to_string_func) {
		GDExtensionBool valid = false;
		String out;
		rec->info.to_string_func(reinterpret_cast<GDExtensionClassInstancePtr>(this), &valid, &out);
		if (valid) {
			return out;
		}
	}
	return _host_default_to_string();
}

Variant Object::_host_callp(const StringName &p_method, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) {
	// Cleared first so the caller sees CALL_OK whenever the call goes through.
	r_error = { GDEXTENSION_CALL_OK, 0, 0 };
	MethodBind *bind = host::EngineClassDB::find_method(get_class(), p_method);
	if (!bind) {
		r_error.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	// Static binds receive no instance.
	return bind->call(bind->is_static() ? nullptr : this, p_args, p_argcount, r_error);
}

Variant Object::_host_call(const StringName &p_method, const Variant **p_args, int p_argcount) {
	GDExtensionCallError err;
	Variant r = _host_callp(p_method, p_args, p_argcount, err);
	if (err.error != GDEXTENSION_CALL_OK) {
		// Failures are printed here; callers that need the error code use _host_callp instead.
		ERR_PRINT(MethodBind::_host_call_error_text(err, p_method, get_class(), p_args, p_argcount));
	}
	return r;
}

Variant Object::callv(const StringName &p_method, const Array &p_arg_array) {
	std::vector<const Variant *> ptrs;
	// The pointers point into p_arg_array, which must stay unchanged until the call returns.
	for (int64_t i = 0; i < p_arg_array.size(); i++) {
		ptrs.push_back(&p_arg_array[i]);
	}
	return _host_call(p_method, ptrs.data(), (int)ptrs.size());
}

Object *ObjectDB::get_instance(uint64_t p_object_id) {
	auto it = object_db().find(p_object_id);
	return it == object_db().end() ? nullptr : it->second;
}

int ObjectDB::_host_object_count() {
	return (int)object_db().size();
}

// --- memory -------------------------------------------------------------------------------------

void *memalloc(size_t p_bytes) {
	return malloc(p_bytes);
}

void *memrealloc(void *p_ptr, size_t p_bytes) {
	return realloc(p_ptr, p_bytes);
}

void memfree(void *p_ptr) {
	free(p_ptr);
}

void _host_post_initialize_object(Object *p_obj, const char *p_extension_class) {
	// The class name is set before POSTINITIALIZE so the notification reaches the extension class
	// as well.
	if (p_extension_class) {
		p_obj->_extension_class = StringName(p_extension_class);
	}
	p_obj->notification(Object::NOTIFICATION_POSTINITIALIZE);
}

void _host_delete_object(Object *p_obj) {
	if (!p_obj) {
		return;
	}
	// PREDELETE is sent reversed: the extension handles it first, then the engine classes.
	p_obj->notification(Object::NOTIFICATION_PREDELETE, true);
	const host::ClassRecord *rec = p_obj->_extension_class.is_empty() ? nullptr : host::EngineClassDB::find(p_obj->_extension_class);
	// When the extension class supplies a free callback it owns destruction, and delete is
	// skipped.
	if (rec && rec->info.free_instance_func) {
		rec->info.free_instance_func(rec->info.class_userdata, reinterpret_cast<GDExtensionClassInstancePtr>(p_obj));
		return;
	}
	delete p_obj;
}

void ClassDB::_host_attach_instance(Object *p_obj, const char *p_class, bool p_notify) {
	p_obj->_extension_class = StringName(p_class);
	if (p_notify) {
		p_obj->notification(Object::NOTIFICATION_POSTINITIALIZE);
	}
}

// --- RefCounted ---------------------------------------------------------------------------------

bool RefCounted::init_ref() {
	return reference();
}

bool RefCounted::reference() {
	_refcount++;
	return true;
}

bool RefCounted::unreference() {
	// At zero the count does not go negative; true means the count has just reached zero and the
	// caller is to delete the object.
	if (_refcount <= 0) {
		return false;
	}
	_refcount--;
	return _refcount == 0;
}

} // namespace godot

HOST_REGISTER_ENGINE_CLASS(Object)
HOST_REGISTER_ENGINE_CLASS(RefCounted)
