// SPDX-License-Identifier: MIT
#include "blockdoubt.h"

#include "parametertable.h"

namespace pelx {

namespace {

// The values the mode captions list ("0不回零 1回零", "模式1-5对应值：0，1，2，3，4",
// "1缓慢停 2立即停", "0正反触发方式 1正反点动方式"); their senders take any byte.
struct CaptionRange
{
    Field field;
    double min;
    double max;
};
constexpr CaptionRange kModeCaptions[] = {
    {Field::Homing, 0, 1},
    {Field::RunMode, 0, 4},
    {Field::StopMode, 1, 2},
    {Field::TriggerMode, 0, 1},
};

} // namespace

std::vector<BlockDoubt> DoubtfulBlockValues(const std::vector<MeaningValue> &values,
                                            std::optional<std::uint8_t> addressed)
{
    std::vector<BlockDoubt> doubts;
    for (const MeaningValue &v : values) {
        const ParameterRow *row = RowOf(v.field);
        if (!row || !row->member)
            continue; // the direction: any byte but 0 reads as forward
        double min = row->min;
        double max = row->max;
        for (const CaptionRange &c : kModeCaptions)
            if (c.field == v.field) {
                min = c.min;
                max = c.max;
            }
        if (v.field == Field::DeviceId) {
            if (!addressed)
                continue;
            min = max = *addressed;
        }
        if (v.value < min || v.value > max)
            doubts.push_back({v.field, v.value, min, max});
    }
    return doubts;
}

} // namespace pelx
