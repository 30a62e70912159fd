// A resource module for tests: two bitmaps and an English and a French string table. The loader asks
// for the root of its embedded resources by this name.
extern "C" __attribute__((visibility("default"))) const char* ZResModuleRoot() {
    return ":/zres/ZResTest";
}
