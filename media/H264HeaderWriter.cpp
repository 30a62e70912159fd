/*
 * Builds an H.264 sequence and picture parameter set for a given size, each behind a start code.
 * Build clears the one bit writer the methods share, appends both sets in order and flushes the
 * result to the caller. Numeric fields pass through Exp-Golomb helpers that work out a bit count
 * and a right-aligned code. Because the writer is shared, two Build calls on one object must not
 * overlap.
 */
#include "media/H264HeaderWriter.h"

#include <new>

#include "media/BitWriter.h"

namespace {

// Number of halvings that bring v to 0, at most 16.
int HalvingsToZero(uint32_t v) {
    // This is the bit length of v: 5 goes 2, 1, 0 and gives 3. From 32768 up the answer stays 16.
    int k = 0;
    while (v != 0 && k < 16) {
        v /= 2;
        ++k;
    }
    return k;
}

}  // namespace

CH264HeaderWriter::CH264HeaderWriter() : m_pBits(new (std::nothrow) CBitWriter) {}

CH264HeaderWriter::~CH264HeaderWriter() {
    delete m_pBits;
}

int CH264HeaderWriter::Build(int width, int height, uint8_t* out, int* outLength) {
    m_pBits->Reset();
    WriteSps(width, height);
    WritePps();
    return m_pBits->Flush(out, outLength);
}

void CH264HeaderWriter::WriteSps(int width, int height) {
    CBitWriter& b = *m_pBits;
    b.PutBits(32, 0x00000001);
    b.PutBits(8, 0x67);  // nal_ref_idc 3, nal_unit_type 7
    b.PutBits(8, 66);    // profile_idc: Baseline
    b.PutBits(1, 0);     // constraint_set0_flag .. constraint_set3_flag
    b.PutBits(1, 0);
    b.PutBits(1, 0);
    b.PutBits(1, 0);
    b.PutBits(4, 0);                                  // reserved_zero_4bits
    b.PutBits(8, 30);                                 // level_idc 3.0
    WriteUe(0);                                       // seq_parameter_set_id
    // The field stores the width less 4, so frame_num takes 9 bits in the slice headers and wraps
    // at 512.
    WriteUe(5);                                       // log2_max_frame_num_minus4
    WriteUe(0);                                       // pic_order_cnt_type
    // Likewise 10 bits for the picture order count, wrapping at 1024.
    WriteUe(6);                                       // log2_max_pic_order_cnt_lsb_minus4
    WriteUe(1);                                       // max_num_ref_frames
    b.PutBits(1, 0);                                  // gaps_in_frame_num_value_allowed_flag
    // Sizes count whole 16-pixel macroblocks, so 704x480 writes 43 and 29. Both must be multiples
    // of 16 and at least 16: the division drops any remainder, and no cropping is written to
    // express it.
    WriteUe(static_cast<uint32_t>(width / 16 - 1));   // pic_width_in_mbs_minus1
    WriteUe(static_cast<uint32_t>(height / 16 - 1));  // pic_height_in_map_units_minus1
    b.PutBits(1, 1);                                  // frame_mbs_only_flag
    b.PutBits(1, 1);                                  // direct_8x8_inference_flag
    b.PutBits(1, 0);                                  // frame_cropping_flag
    b.PutBits(1, 0);                                  // vui_parameters_present_flag
    // Fills up the last byte, so that the next start code begins on a byte boundary.
    b.PutTrailingBits();
}

void CH264HeaderWriter::WritePps() {
    CBitWriter& b = *m_pBits;
    b.PutBits(32, 0x00000001);
    b.PutBits(8, 0x68);  // nal_ref_idc 3, nal_unit_type 8
    WriteUe(0);          // pic_parameter_set_id
    // Must equal the id written in WriteSps, since this is how the picture set finds its sequence
    // set.
    WriteUe(0);          // seq_parameter_set_id
    b.PutBits(1, 0);     // entropy_coding_mode_flag: CAVLC
    b.PutBits(1, 0);     // bottom_field_pic_order_in_frame_present_flag
    WriteUe(0);          // num_slice_groups_minus1
    WriteUe(0);          // num_ref_idx_l0_default_active_minus1
    WriteUe(0);          // num_ref_idx_l1_default_active_minus1
    b.PutBits(1, 0);     // weighted_pred_flag
    b.PutBits(2, 0);     // weighted_bipred_idc
    WriteSe(0);          // pic_init_qp_minus26
    WriteSe(0);          // pic_init_qs_minus26
    WriteSe(2);          // chroma_qp_index_offset
    b.PutBits(1, 0);     // deblocking_filter_control_present_flag
    b.PutBits(1, 1);     // constrained_intra_pred_flag
    b.PutBits(1, 0);     // redundant_pic_cnt_present_flag
    b.PutTrailingBits();
}

void CH264HeaderWriter::WriteUe(uint32_t value) {
    int bits = 0;
    uint32_t code = 0;
    UeCode(value, &bits, &code);
    m_pBits->PutBits(bits, code);
}

void CH264HeaderWriter::WriteSe(int32_t value) {
    int bits = 0;
    uint32_t code = 0;
    SeCode(value, &bits, &code);
    m_pBits->PutBits(bits, code);
}

// The count exceeds the code's own length, and the spare high zeros form the prefix. Value 5 gives
// code 6 in 5 bits, 00110.
void CH264HeaderWriter::UeCode(uint32_t value, int* bitCount, uint32_t* code) {
    *bitCount = 2 * HalvingsToZero((value + 1) / 2) + 1;
    *code = value + 1;
}

void CH264HeaderWriter::SeCode(int32_t value, int* bitCount, uint32_t* code) {
    // Negating in unsigned arithmetic keeps the lowest int32_t defined. The sign ends up in the
    // code's last bit: 2 gives 00100 and -2 gives 00101.
    const uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    *bitCount = 2 * HalvingsToZero(m) + 1;
    *code = value <= 0 ? 2 * m + 1 : 2 * m;
}
