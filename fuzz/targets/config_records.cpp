// The configuration records of both generations as the recorders send them: the newer DB_INFO_ACK
// image of each family (length, CRC, block map) unpacked into the working record and packed back for
// DB_UPDATE_REQ, the client's own copy, and the older images of each form and length. The first byte
// picks the family or form and whether the CRC is made right, so the parsers behind it are reached.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "protocol/DbImage.h"
#include "records/DbImageLayout.h"
#include "records/DvrDB.h"
#include "records/ModelFamily.h"
#include "records/OldDvrDB.h"

Z_FUZZ_TARGET(config_records) {
    zfuzz::InputBytes in(data, size);
    const BYTE a = in.Byte();
    std::vector<BYTE> payload(in.Data(), in.Data() + in.Left());
    if ((a & 0x80) && payload.size() >= 4) SealDbPayload(payload);
    if (a & 0x40) {
        // The older generation: the image is the payload as it stands.
        const DbLayout form = (a & 1) ? DbLayout::Long2200 : DbLayout::Short1280;
        OldDbVersionForLength(form, payload.size());
        if (form == DbLayout::Long2200) {
            DvrDB2200 r;
            int version = 0;
            if (ConvertOldDbImage(r, payload.data(), payload.size(), version)) {
                std::vector<BYTE> back;
                BuildOldDbUpdate(r, payload.size(), back);
            }
        } else {
            DvrDB1280 r;
            int version = 0;
            if (ConvertOldDbImage(r, payload.data(), payload.size(), version)) {
                std::vector<BYTE> back;
                BuildOldDbUpdate(r, payload.size(), back);
            }
        }
        std::uint16_t ids[16] = {};
        ReadOldPtzIds((a >> 1) & 7, payload.data(), payload.size(), ids);
        return 0;
    }
    const int family = a % (kModelFamilyCount + 1);
    static DbImageSet* images = new DbImageSet;
    static DvrDB* db = new DvrDB;
    images->k7000.Forget();
    images->p7000.Forget();
    images->p6000.Forget();
    db->Clear();
    CheckDbPayload(payload.data(), payload.size());
    if (ReceiveDbInfo(family, payload.data(), payload.size(), *images, *db) == DbImageResult::Ok) {
        DBToHostOrder(*db);
        DBToNetworkOrder(*db);
        std::vector<BYTE> update;
        BuildDbUpdate(family, *images, *db, payload.data(), payload.size(), update);
    }
    static DvrDBImage* client = new DvrDBImage(DbLayout::ImageP6000);
    client->Forget();
    if (ReceiveClientDbInfo(payload.data(), payload.size(), *client) == DbImageResult::Ok) {
        std::vector<BYTE> update;
        BuildClientDbUpdate(*client, payload.data(), payload.size(), update);
    }
    return 0;
}
