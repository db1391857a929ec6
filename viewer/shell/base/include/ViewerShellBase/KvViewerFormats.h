// What the viewer knows about each file format: one row per suffix and one per import family.
// The open road, the options forms, the Open dialog's filters, the views' file kinds and the
// model-hub rule all read these tables.
#pragma once

#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QString>

#include <cstdint>
#include <span>

/// When a family's options form is shown before an import.
struct KvViewerFormRule {
    /// Settings key of the rule; KvSetting::kCount: the form is never shown.
    KvSetting key = KvSetting::kCount;
    /// The bit of the integer at `key` that, when set, hides the form; -1: `key` is a boolean
    /// "don't show" switch. A missing key reads as its row's default.
    int bit = -1;
    /// The form is asked even when the request may not ask for options.
    bool evenUnasked = false;
};

/// When an import gets one of the main window's feedback callbacks.
enum class KvViewerCallback : uint8_t {
    kUntouched,       ///< the parameter object's callback is left as it is
    kWhenInteractive, ///< the callback for interactive imports, null otherwise
    kAlways           ///< the callback whatever the request
};

/// An import family of the viewer: one import-parameter object of the main window.
struct KvViewerFamily {
    /// The KvLmImportFormat of the import-parameter object.
    int32_t format;
    /// The format suffix under which the general and performance settings keep a copy for the
    /// family ("Stl"); empty for none.
    const char* settingsName;
    /// The options form names of the family (up to two; the first is the one its files ask);
    /// none for the families whose files ask the form named by their own suffix.
    const char* forms[2];
    KvViewerFormRule rule;
    KvViewerCallback choose = KvViewerCallback::kUntouched;
    KvViewerCallback warning = KvViewerCallback::kUntouched;
};

/// Whether a file of a format holds a model-hub tree.
enum class KvViewerHubTree : uint8_t {
    kNo,
    kYes,
    kWhenStored ///< when its scene database holds a stored model-hub tree
};

/// Where a scene came from, as the load statistics record it (a load of a format records the
/// kind of its row; the database page also knows a built-in model).
enum class KvViewerLoadKind : int32_t {
    kNone = 0,
    kBuiltIn = 1,
    kStream = 2,
    kImport = 4,
    kRevisionStorage = 5
};

/// One file suffix.
struct KvViewerFormat {
    /// Upper case, without the dot.
    const char* suffix;
    /// The KvLmImportFormat of its family; -1 when the viewer does not open it.
    int32_t format;
    /// Its row of the Open dialog's filter list; -1 when it is in none.
    int filterRow;
    /// The view's file kind (KvLmUIBaseView::fileKindOf); 0 for none of the named kinds.
    int fileKind;
    KvViewerHubTree hubTree;
    KvViewerLoadKind loadKind = KvViewerLoadKind::kImport;
    /// The import gets the central area's device rectangle.
    bool deviceRect = false;
    /// The family's options form is never shown for this suffix.
    bool noForm = false;
};

/// Every suffix the viewer knows, one row each.
VIEWERSHELLBASE_EXPORT std::span<const KvViewerFormat> kvViewerFormats();
/// Every import family, one row each.
VIEWERSHELLBASE_EXPORT std::span<const KvViewerFamily> kvViewerFamilies();
/// The 33 rows of the Open dialog's filter list, verbatim and in order.
VIEWERSHELLBASE_EXPORT std::span<const char* const> kvViewerFilterRows();

/// The text with its ASCII letters upper-cased (other characters stay).
VIEWERSHELLBASE_EXPORT QString kvViewerUpperAscii(const QString& text);
/// The row of an upper-case suffix (exact comparison), or null.
VIEWERSHELLBASE_EXPORT const KvViewerFormat* kvViewerFormatOf(const QString& upperSuffix);
/// The family of a format row (by its KvLmImportFormat), or null.
VIEWERSHELLBASE_EXPORT const KvViewerFamily* kvViewerFamilyOf(int32_t format);
/// The options form a file of the row asks: its family's first form, or the suffix itself;
/// empty when the family has no form.
VIEWERSHELLBASE_EXPORT QString kvViewerFormNameOf(const KvViewerFormat& row);
/// The family whose options form has this name (case-sensitive), or null.
VIEWERSHELLBASE_EXPORT const KvViewerFamily* kvViewerFamilyOfForm(const QString& formName);
