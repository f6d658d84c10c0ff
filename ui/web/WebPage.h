#pragma once

// What the program does differently as a page in a browser: the Japanese
// fonts it brings along, the page's own keys and leave-page question, touch
// scrolling, and the settings of a step on the one thread a page has.

namespace narabio {
class TMform;
}

namespace narabio::web {

// Registers the bundled IPA Gothic faces: a page sees no system fonts. Call
// after the application object exists and before the font substitutions.
void RegisterFonts();

// Sets up the page around the window: F1 kept from the browser, the
// leave-page question while a result exists, drag scrolling of the results
// and the history, and one-thread steps that poll every 25 ms.
void Start(TMform& form);

}  // namespace narabio::web
