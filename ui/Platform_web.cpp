// The calls of ui/Platform.h that differ in a browser.

#include <emscripten.h>

#include "ui/Platform.h"

namespace narabio::platform {

void YieldToSystem() {
    // Under asyncify the page's event handlers run meanwhile and hand their
    // input to Qt, which delivers it from its event loop.
    emscripten_sleep(0);
}

}  // namespace narabio::platform
