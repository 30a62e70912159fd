// String table of the current resource module, by numeric id.
#pragma once

#include <map>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

// The text of string id `id` in the current module; empty for an unknown id.
CString ResLoadString(UINT id);

// Replaces the string table of the current module (the module loader and tests use it).
void ResSetStringTable(std::map<UINT, CString> table);
