#pragma once

/// \file
/// kardovia::installTranslations(), the widgets' texts in the application's language.

#include <kardovia/WidgetsExport.h>

#include <QString>

namespace kardovia {

/// Installs Kardovia's translator for \p language, from the translations the library was
/// installed with (found beside the library itself, wherever its prefix lies, or in the build
/// it was made in): no folder to name. Call it once the QCoreApplication exists and before the
/// first control or navigator is made, since the widgets take their texts as they are made.
///
/// An empty \p language (the default) stands for the application's UI languages,
/// QLocale().uiLanguages(), taken in their order: the first that Kardovia speaks wins. A
/// language is a tag such as "en", "en_US" or "en-GB". Russian, the widgets' own language,
/// needs no translator, so "ru" removes the one an earlier call installed; so does a call that
/// asks only for languages Kardovia lacks ("de", or a "C" locale's UI languages), and the
/// widgets then speak Russian.
///
/// A second call replaces what the first installed. Qt's own texts (its file dialogs and
/// standard buttons) are Qt's translators' to install.
///
/// \returns true when the widgets now speak one of the languages asked for; false when none of
///          them is one Kardovia has, when its translation is not where the library looks for
///          it (see translationsPath()), or when there is no QCoreApplication yet.
KARDOVIA_WIDGETS_EXPORT bool installTranslations(const QString& language = {});

/// The folder installTranslations() loads from: `PREFIX/share/kardovia/translations` beside an
/// installed library (`/usr/share/kardovia/translations` from the Debian packages), the
/// build's `translations` folder beside a library in its build tree; empty when neither holds
/// a translation.
KARDOVIA_WIDGETS_EXPORT QString translationsPath();

} // namespace kardovia
