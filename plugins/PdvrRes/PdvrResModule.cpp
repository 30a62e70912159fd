// PdvrRes: the client's texts and skin pictures. The client carries none of its own; the loader asks
// for the root of the embedded resources by this name.
extern "C" __attribute__((visibility("default"))) const char* ZResModuleRoot() {
    return ":/zres/PdvrRes";
}
