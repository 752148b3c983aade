/*
 * Connects component type names in data to the code that builds, fills and copies those
 * components. RegisterCoreComponents stores one ComponentType per name, and Find hands it back.
 * Its read and copy functions go through a field table, which is built once by running the type's
 * Reflect function on first use. A field left out of Reflect is therefore rejected as unknown in
 * data and is not carried over to copies.
 */
#include "platform/core/Registry.h"

#include <cstdio>

#include "platform/core/Camera.h"
#include "platform/core/Physics.h"
#include "platform/core/Renderer.h"
#include "platform/core/Sound.h"

namespace platform {

// Must stand ahead of Rigidbody2D::Reflect, whose bodyType entry instantiates the enum reader that
// needs these names.
template <>
struct EnumNames<RigidbodyType2D> {
    static constexpr std::pair<const char*, RigidbodyType2D> values[] = {
        {"Dynamic", RigidbodyType2D::Dynamic},
        {"Kinematic", RigidbodyType2D::Kinematic},
        {"Static", RigidbodyType2D::Static}};
};

ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry r;
    return r;
}

// The pointer stays valid as other types are added, since map nodes do not move; adding the same
// name again overwrites the entry in place.
const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : types_) out.push_back(k);
    return out;
}

void Rigidbody2D::Reflect(Fields<Rigidbody2D>& f) {
    f("bodyType", &Rigidbody2D::bodyType);
    f("mass", &Rigidbody2D::mass);
    f("drag", &Rigidbody2D::drag);
    f("angularDrag", &Rigidbody2D::angularDrag);
    f("freezeRotation", &Rigidbody2D::freezeRotation);
}
void CircleCollider2D::Reflect(Fields<CircleCollider2D>& f) {
    // Base members are listed again in each collider, because a table holds only what its own
    // Reflect adds.
    f("isTrigger", &Collider2D::isTrigger);
    f("offset", &Collider2D::offset);
    f("radius", &CircleCollider2D::radius);
}
void BoxCollider2D::Reflect(Fields<BoxCollider2D>& f) {
    f("isTrigger", &Collider2D::isTrigger);
    f("offset", &Collider2D::offset);
    f("size", &BoxCollider2D::size);
}
void PolygonCollider2D::Reflect(Fields<PolygonCollider2D>& f) {
    f("isTrigger", &Collider2D::isTrigger);
    f("offset", &Collider2D::offset);
    f("points", &PolygonCollider2D::points);
}
void Camera::Reflect(Fields<Camera>& f) {
    f("orthographicSize", &Camera::orthographicSize);
    f("aspect", &Camera::aspect);
    f("flipped", &Camera::flipped);
    f("background", &Camera::background);
    f("widestAspect", &Camera::widestAspect);
    f("fillBelowOrder", &Camera::fillBelowOrder);
    f("sideShade", &Camera::sideShade);
}
void Renderer::Reflect(Fields<Renderer>& f) {
    f("bounds", &Renderer::bounds);
    f("color", &Renderer::color);
    f("sortingOrder", &Renderer::sortingOrder);
}

void AudioSource::Reflect(Fields<AudioSource>& f) {
    f("clip", &AudioSource::clip);
    f("volume", &AudioSource::volume);
    f("playOnAwake", &AudioSource::playOnAwake);
}

void RegisterCoreComponents(ComponentRegistry& r) {
    r.Add<AudioSource>("AudioSource");
    r.Add<Rigidbody2D>("Rigidbody2D");
    r.Add<CircleCollider2D>("CircleCollider2D");
    r.Add<BoxCollider2D>("BoxCollider2D");
    r.Add<PolygonCollider2D>("PolygonCollider2D");
    r.Add<Camera>("Camera");
}

}  // namespace platform
