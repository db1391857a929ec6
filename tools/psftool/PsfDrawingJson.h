// The drawing JSON of psftool: {"layouts": [...], "objects": [...]}.
#pragma once

#include <LM_DbCore/KvLmDbDrawing.h>

#include <QByteArray>
#include <QJsonObject>

#include <string>
#include <vector>

/// Reads a drawing; KvError naming the entry and the problem (the drawing is validated too).
KvLmDbDrawing psfDrawingFromJson(const QJsonObject& json);
/// The drawing as JSON (layouts with their viewports, then the objects).
QJsonObject psfDrawingToJson(const KvLmDbDrawing& drawing);
/// The changes {"set": [objects], "delete": [handles]}: handles taken away, then objects added
/// or put in place (of a handle set twice the last object counts).
struct PsfChanges {
    std::vector<KvLmDbObjectData> set;
    std::vector<KvDbHandle> removed;
};
/// Reads changes against a drawing of these layouts (objects default to its model layout).
PsfChanges psfChangesFromJson(const QJsonObject& changes,
                              const std::vector<KvLmDbObjectData>& layouts);
/// The line (from 1) of the drawing JSON text where the entry a message of the reader names
/// ("layout 1: ...", "layout 1 viewport 0: ...", "object 3: ...") has the field the message
/// names next, or else where the entry begins; 0 when the text has no such entry.
int psfLineOf(const QByteArray& text, const std::string& message);
/// The help text of the drawing format.
const char* psfDrawingFormatHelp();
