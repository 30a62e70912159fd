// Rewrites libx264's slices so that they decode behind the SPS and PPS that the program's decode loops
// write for the M7000, S7000 and N2150 families: frame_num of 9 bits, picture order count type 0 with
// 10-bit lsb, no deblocking fields, QP deltas against pic_init_qp 26, parameter-set id 0. The slice
// data is CAVLC and starts right behind the header, so it is moved bit by bit behind the new header.
// The encoder's own parameter sets are read to parse its slices and to check that its coding tools
// (CAVLC, one slice group, constrained intra, chroma QP offset 2, no weighted prediction, frames only,
// plain deblocking) are those of the target sets; anything else is refused rather than mis-decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CH264SliceRewriter {
public:
    // What the target sets say.
    static constexpr int kLog2MaxFrameNum = 9;
    static constexpr int kLog2MaxPocLsb = 10;
    static constexpr int kPicInitQp = 26;
    static constexpr int kChromaQpOffset = 2;

    // One access unit in Annex B form (SPS/PPS in it are taken as the encoder's sets and dropped, as
    // are SEI and other non-slice units); out receives its slices, each behind a 4-byte start code.
    // False with the reason when a unit cannot be rewritten.
    bool RewriteAccessUnit(const std::uint8_t* data, size_t size, std::vector<std::uint8_t>& out);
    const std::string& Error() const { return m_error; }

private:
    struct Sps {
        bool valid = false;
        int log2MaxFrameNum = 4, pocType = 0, log2MaxPocLsb = 4;
        bool deltaPicOrderAlwaysZero = false;
    };
    struct Pps {
        bool valid = false;
        int numRefIdxL0DefaultMinus1 = 0, picInitQpMinus26 = 0;
        bool deblockingControl = false, bottomFieldPicOrder = false;
    };
    bool ParseSps(const std::vector<std::uint8_t>& rbsp);
    bool ParsePps(const std::vector<std::uint8_t>& rbsp);
    bool RewriteSlice(int nalHeader, const std::vector<std::uint8_t>& rbsp, std::vector<std::uint8_t>& out);
    bool Fail(const std::string& why);

    Sps m_sps;
    Pps m_pps;
    int m_frameNum = 0;
    int m_picSinceIdr = 0;
    std::string m_error;
};

// Annex B helpers shared with the stream producers.
struct NalSpan {
    const std::uint8_t* data;  // from the NAL header on, without the start code
    size_t size;
};
std::vector<NalSpan> SplitAnnexB(const std::uint8_t* data, size_t size);
