// The drawing JSON of psftool: {"layouts": [...], "objects": [...]}.
#pragma once

#include <LM_DbCore/KvLmDbDrawing.h>

#include <QJsonObject>

/// Reads a drawing; KvError naming the entry and the problem (the drawing is validated too).
KvLmDbDrawing psfDrawingFromJson(const QJsonObject& json);
/// The drawing as JSON (layouts with their viewports, then the objects).
QJsonObject psfDrawingToJson(const KvLmDbDrawing& drawing);
/// Applies {"set": [objects], "delete": [handles]} to a drawing.
void psfApplyChanges(KvLmDbDrawing& drawing, const QJsonObject& changes);
/// The help text of the drawing format.
const char* psfDrawingFormatHelp();
