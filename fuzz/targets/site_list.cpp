// The site list file a user imports: header, records of either version, and each record alone.
#include "app/SiteListFile.h"
#include "fuzz/FuzzTarget.h"

Z_FUZZ_TARGET(site_list) {
    SiteListContents contents;
    ParseSiteListFile(data, size, contents);
    for (int version : {1, 2}) {
        const std::size_t need = version == 1 ? kSiteListRecordV1 : kSiteListRecordV2;
        if (size < need) continue;
        SiteListRecord r;
        DecodeSiteListRecord(data, version, r);
    }
    return 0;
}
