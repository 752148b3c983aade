// The device as game code sees it: whether the screen may dim, and the player's own files.
// Each engine asks its DeviceScreen and DeviceFiles, which the window installs; headless runs
// and tests leave them doing nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Engine;

/// One engine's screen. Its own answer: nothing happens.
class DeviceScreen {
  public:
    virtual ~DeviceScreen() = default;
    /// true: the screen never dims (a match runs); false: the system's own setting.
    virtual void KeepOn(bool on) {}
};

/// Files handed to the player and taken from them outside the data folder: a web page offers
/// a file as a download and asks the player to pick one. Its own answers: the device does
/// neither (the desktop player has the data folder itself).
class DeviceFiles {
  public:
    virtual ~DeviceFiles() = default;
    /// The device can hand the player a file and take one they pick.
    virtual bool CanExchange() const { return false; }
    /// Hands bytes to the player as a file called name (a download). False with the reason.
    virtual bool Offer(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& error) {
        error = "this device keeps files only in the data folder";
        return false;
    }
    /// Asks the player to pick a file (accept: a file name ending such as ".ffr"); what they
    /// pick comes from TakePicked on a later frame, nothing when they give up.
    virtual void Pick(const std::string& accept) {}
    /// The file the player picked since the last call: true with its bytes and name, or with
    /// error set when it could not be read (too large, refused).
    virtual bool TakePicked(std::vector<std::uint8_t>& bytes, std::string& name, std::string& error) {
        return false;
    }
};

/// Engine e's screen.
struct Device {
    static void KeepScreenOn(Engine& e, bool on);
};

}  // namespace platform
