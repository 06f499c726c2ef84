#pragma once

#include <thread>

namespace toolkit {

// Reads the system's font configuration (its files and font caches) on a
// thread of its own, while the application object connects to the display,
// instead of when the first window lays out its first text: that reading is
// most of what a first text costs. Made at the start of main(), before the
// application object; the font system takes the configuration read once it
// is ready (or reads it itself if it asks first). Does nothing where fonts
// are not configured that way.
class FontConfigurationPreload {
public:
    FontConfigurationPreload();
    ~FontConfigurationPreload();
    FontConfigurationPreload(const FontConfigurationPreload &) = delete;
    FontConfigurationPreload &operator=(const FontConfigurationPreload &) = delete;

private:
    std::thread m_reader;
};

} // namespace toolkit
