// A particle effect on an object (bursts, sparks, explosions), simulated in scaled time and
// drawn by the window. The effect definition is a data file (resources/<effect>.json). With
// destroyWhenDone the object removes itself once the effect has finished.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class ParticleSystem;
template <class T>
class Fields;

class ParticleEmitter : public Component {
  public:
    std::string effect;  // resource path, e.g. "Effects/WhiteBurst"
    bool playOnAwake = true;
    bool destroyWhenDone = true;
    bool overrideColor = false;  // use startColor instead of the definition's
    Color startColor{};
    float startScale = 1.0f;  // multiplies every particle's size
    static void Reflect(Fields<ParticleEmitter>& f);

    ParticleEmitter();
    ~ParticleEmitter() override;
    /// Sets the start colour (before or after Play).
    void SetStartColor(Color c);
    /// Recolours the effect in c, keeping its white core and its fade (before or after Play).
    void SetHue(Color c);
    /// (Re)starts the effect.
    void Play();
    bool Finished() const;
    const ParticleSystem* System() const { return system_.get(); }

    void Awake() override;
    void Update() override;

  private:
    std::unique_ptr<ParticleSystem> system_;
    bool hued_ = false;
    Color hue_{};
};

}  // namespace platform
