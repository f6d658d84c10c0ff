// Program entry: the application, its title, fonts and translation, and the
// one window.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/MemoryLimits.h"
#include "platform/Platform.h"
#include "ui/Fonts.h"
#include "ui/Pictures.h"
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

    // Qt's own texts (the edit's context menu and the like) in Japanese: from
    // the translations folder beside the program, where the Windows program
    // ships them, else from Qt's own.
    QTranslator qtTranslator;
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    for (const QString& dir :
         {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (qtTranslator.load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
            QApplication::installTranslator(&qtTranslator);
            break;
        }
    }

    narabio::TMform form;
    form.CentreOnScreen();
    form.show();
#if defined(Q_OS_WASM)
    narabio::web::Start(form);
#endif
    return QApplication::exec();
}
