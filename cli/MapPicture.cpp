/*
 * Draws the used flags in one pass, breaking rows and groups by place in the stretch, not by block
 * number, and counts the used blocks on the way for the closing line.
 */
#include "cli/MapPicture.h"

#include <cstdint>

std::string MapPicture(const BlockMap& map, bool unicode)
{
    constexpr std::size_t PerRow = 50;
    constexpr std::size_t PerGroup = 10;
    const std::string used = unicode ? "█" : "#";
    const std::string empty = unicode ? "·" : ".";

    const std::size_t rows = (map.used.size() + PerRow - 1) / PerRow;
    // The last row starts with the highest number, so its length serves every row. With 60 numbers
    // from 960 the rows start at 960 and 1010: the width is 4, and 960 gets one blank before it.
    const std::size_t width =
        rows == 0 ? 0 : std::to_string(std::int64_t{map.from} + static_cast<std::int64_t>((rows - 1) * PerRow)).size();
    std::string picture;
    std::size_t usedCount = 0;
    for (std::size_t i = 0; i < map.used.size(); ++i) {
        if (i % PerRow == 0) {
            if (i > 0)
                picture += '\n';
            const std::string first = std::to_string(std::int64_t{map.from} + static_cast<std::int64_t>(i));
            picture += std::string(width - first.size(), ' ') + first + ' ';
        } else if (i % PerGroup == 0) {
            picture += ' ';
        }
        picture += map.used[i] ? used : empty;
        usedCount += map.used[i];
    }
    if (!map.used.empty())
        picture += '\n';
    picture += std::to_string(usedCount) + " used, " + std::to_string(map.used.size() - usedCount) + " empty\n";
    return picture;
}
