#include "FontConfigurationPreload.h"

#ifdef QKV_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace toolkit {

FontConfigurationPreload::FontConfigurationPreload()
{
#ifdef QKV_HAVE_FONTCONFIG
    // The library makes the configuration once, whichever thread asks first.
    m_reader = std::thread([] { FcInit(); });
#endif
}

FontConfigurationPreload::~FontConfigurationPreload()
{
    if (m_reader.joinable())
        m_reader.join();
}

} // namespace toolkit
