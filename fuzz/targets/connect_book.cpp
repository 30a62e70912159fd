// The client's connection book, as loaded from its folder and as imported from a file a user picks;
// the first byte says whether the input is the current book or the older one.
#include <filesystem>

#include "client/ConnectBook.h"
#include "fuzz/FuzzTarget.h"

Z_FUZZ_TARGET(connect_book) {
    zfuzz::InputBytes in(data, size);
    const bool old = in.Byte() & 1;
    const std::filesystem::path folder = zfuzz::ScratchFolder() / "book";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    zfuzz::WriteScratchFile(old ? "book/ConnectInfo100.log" : "book/ConnectInfoEx.log", in.Data(), in.Left());
    std::vector<ConnectInfoRecord> records;
    LoadConnectBook(folder, &records);
    const auto file = zfuzz::WriteScratchFile("import.log", in.Data(), in.Left());
    std::vector<ConnectInfoRecord> table;
    ImportConnectBook(file, table, [](const ConnectInfoRecord&) { return true; });
    if (in.Left() >= static_cast<std::size_t>(kConnectRecordSize)) DecodeConnectInfoRecord(in.Data());
    if (in.Left() >= static_cast<std::size_t>(kConnectOldRecordSize)) DecodeConnectInfo100Record(in.Data());
    return 0;
}
