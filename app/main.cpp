// Program entry: the application, its title, fonts and translation, and the
// one window.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/Fonts.h"
#include "ui/MemoryLimits.h"
#include "ui/Pictures.h"
#include "ui/Platform.h"
#include "ui/Texts.h"
#include "ui/Unit1.h"
#if defined(Q_OS_WASM)
#include "ui/web/WebPage.h"
#endif

int main(int argc, char* argv[]) {
    // Before any thread starts: the workers of a large step then take no heap
    // of their own, whose address space would count against a limit on it.
    narabio::platform::BoundThreadHeaps();
    narabio::platform::UseWholeDevicePixelRatios();
    QApplication app(argc, argv);
    // The title of the task-bar entry. No display name is set, so the window
    // caption is shown exactly as the window gives it.
    QApplication::setApplicationName(narabio::texts::kApplicationName);
    QApplication::setWindowIcon(narabio::pictures::ProgramIcon());
    // Lets desktops match the window with the installed desktop entry and its
    // icon (the Wayland app id, and the desktop file hint on X11).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.narabio.Narabio"));

#if defined(Q_OS_WASM)
    narabio::web::RegisterFonts();
#endif
    narabio::fonts::InstallSubstitutions();

    // Qt's own texts (the edit's context menu and the like) in Japanese.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }

    narabio::TMform form;
    form.CentreOnScreen();
    form.show();
#if defined(Q_OS_WASM)
    narabio::web::Start(form);
#endif
    return QApplication::exec();
}
