// Per-device and per-view state of the renderer: frames, window bindings, highlights.
#pragma once

#include "LmGsScene.h"

#include <LM_Orrery/KvLmGsImage.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace LmGs {

struct DeviceState {
    KvLmGsImage frame;
    bool hasFrame = false;
    double frameMs = 0;
    bool presented = false;
    /// Milliseconds of the last full-quality frame (0 before the first one).
    double fullMs = 0;
    /// The quality of the last frame: 0 full, higher quicker (see KvLmGsRenderer.cpp).
    int level = 0;
    /// The last frame was drawn under a fixed frame rate.
    bool fixedRate = false;
    /// invalidate() was called since the last frame.
    bool invalidated = false;
    /// The frame being drawn on the frame thread (KvLmGsRenderer.cpp), its quality level, the
    /// number of the device's newest frame and how many frames a newer one replaced.
    std::shared_ptr<void> inFlight;
    int inFlightLevel = 0;
    uint64_t generation = 0;
    uint64_t dropped = 0;
};

struct ViewState {
    std::vector<HighlightRecord> highlights;
    bool fixedFrameRate = false;
    double fps = 0;
    bool axes = false;
    bool viewCube = false;
};

/// The process-wide store, keyed by object serial. Entries of removed objects are harmless and
/// dropped when their device or view is released.
class State {
public:
    static State& instance();
    std::mutex& mutex() { return m_mutex; }
    DeviceState& device(uint64_t serial) { return m_devices[serial]; }
    DeviceState* findDevice(uint64_t serial) {
        auto it = m_devices.find(serial);
        return it == m_devices.end() ? nullptr : &it->second;
    }
    void dropDevice(uint64_t serial) { m_devices.erase(serial); }
    template <class F>
    void forEachDevice(F&& f) {
        for (auto& [serial, ds] : m_devices)
            f(serial, ds);
    }
    ViewState& view(uint64_t serial) { return m_views[serial]; }
    ViewState* findView(uint64_t serial) {
        auto it = m_views.find(serial);
        return it == m_views.end() ? nullptr : &it->second;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<uint64_t, DeviceState> m_devices;
    std::unordered_map<uint64_t, ViewState> m_views;
};

/// f(store) under the store's lock; returns what f returns.
template <class F>
auto withState(F&& f) {
    State& st = State::instance();
    std::lock_guard<std::mutex> lock(st.mutex());
    return f(st);
}

/// f(state) with the state of view `serial` (null when it has none), under the store's lock;
/// returns what f returns.
template <class F>
auto withViewState(uint64_t serial, F&& f) {
    return withState([&](State& st) { return f(st.findView(serial)); });
}

/// The same for the state of device `serial`.
template <class F>
auto withDeviceState(uint64_t serial, F&& f) {
    return withState([&](State& st) { return f(st.findDevice(serial)); });
}

/// Puts an RGBA frame into an X11 window (the native handle a device was set up on). False when
/// no X display is reachable or the window is not an X window.
bool presentToX11Window(int64_t window, const KvLmGsImage& frame);

} // namespace LmGs
