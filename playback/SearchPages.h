// The remote search and backup pages this folder builds, put into the panel's slot table. Slots a caller has
// filled already (a test's stand-in page) are kept.
#pragma once

void RegisterSearchPages();
