// Resource lookups by numeric id in the current resource module (see ResourceModule.h).
// The window layer and every subsystem reach resources through these calls only.
#pragma once

#include <map>

#include <QImage>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

// The text of string id `id` in the current module; empty for an unknown id. This is the program's one
// text loader: name the id by its IDS_ constant from resources/ResourceIds.h.
CString LoadResString(UINT id);
// out = " " followed by the text of id: the form of labels in lists and setup pages.
void LoadResStringSpaced(CString& out, UINT id);

// The picture of bitmap id `id` in the current module; a null QImage for an unknown id.
QImage ResLoadBitmap(UINT id);

// Replaces the string table of the current module (the module loader and tests use it); an empty
// table returns the module to its own tables.
void ResSetStringTable(std::map<UINT, CString> table);
