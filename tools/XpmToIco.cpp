// Writes a Windows icon (.ico, 4 bits a pixel, 16 colours at most, with a
// transparency mask) from an XPM picture with one character a pixel, so the
// Windows build carries the same icon as the window's own.
//   xpm-to-ico FROM.xpm TO.ico

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The quoted strings of an XPM file, in order.
std::vector<std::string> QuotedStrings(std::istream& in)
{
    // Keeps the file's order, on which the caller's indexing by position rests.
    std::vector<std::string> strings;
    std::string line;
    while (std::getline(in, line)) {
        // The first and last quote of a line bound its string, so a line gives one string at most;
        // with a lone quote both positions are equal and the line is skipped.
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (open != std::string::npos && close > open)
            strings.push_back(line.substr(open + 1, close - open - 1));
    }
    return strings;
}

void Put16(std::vector<unsigned char>& out, unsigned value)
{
    // Low byte first, as the icon format stores its numbers: 0x1234 goes out as 34 12.
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: xpm-to-ico FROM.xpm TO.ico\n";
        return 64;
    }
    std::ifstream in(argv[1]);
    const std::vector<std::string> strings = QuotedStrings(in);
    int width = 0, height = 0, colours = 0, perPixel = 0;
    // A width divisible by 32 makes colour rows (width / 2) and mask rows (width / 8) multiples of
    // 4 bytes, so neither needs the padding bitmap rows must otherwise have. The string count must
    // match exactly: 32 rows and 5 colours need 1 + 5 + 32 = 38.
    if (strings.empty() || !(std::istringstream(strings[0]) >> width >> height >> colours >> perPixel) ||
        perPixel != 1 || width % 32 != 0 || strings.size() != static_cast<std::size_t>(1 + colours + height)) {
        std::cerr << "xpm-to-ico: " << argv[1] << " is not an XPM picture of one character a pixel\n";
        return 1;
    }

    std::map<char, int> index;  // pixel character to palette index; -1: transparent
    std::vector<std::array<unsigned char, 3>> palette;
    for (int i = 1; i <= colours; ++i) {
        const std::string& entry = strings[static_cast<std::size_t>(i)];
        // The colour is what follows the entry's last blank; its leading sign is dropped before
        // the hexadecimal digits are read.
        const std::string value = entry.substr(entry.rfind(' ') + 1);
        if (value == "None") {
            // Transparency takes no palette place, so 16 colours and a transparent one still fit.
            index[entry[0]] = -1;
            continue;
        }
        const unsigned rgb = static_cast<unsigned>(std::stoul(value.substr(1), nullptr, 16));
        index[entry[0]] = static_cast<int>(palette.size());
        palette.push_back({static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                           static_cast<unsigned char>(rgb)});
    }
    if (palette.size() > 16) {
        std::cerr << "xpm-to-ico: more than 16 colours\n";
        return 1;
    }
    // Unused places become black: the sizes below count on 16 entries.
    palette.resize(16);

    const auto rowBytes = static_cast<std::uint32_t>(width / 2);
    const auto maskBytes = static_cast<std::uint32_t>(width / 8);
    // Header, palette, then colour and mask rows: 32 × 32 gives 40 + 64 + (16 + 4) × 32 = 744.
    const auto imageBytes = 40 + 16 * 4 + (rowBytes + maskBytes) * static_cast<std::uint32_t>(height);
    std::vector<unsigned char> out;
    Put16(out, 0);
    Put16(out, 1);  // an icon
    Put16(out, 1);  // one picture
    out.push_back(static_cast<unsigned char>(width));
    out.push_back(static_cast<unsigned char>(height));
    out.push_back(16);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, imageBytes);
    // Where the bitmap starts: after the 6-byte file header and one 16-byte directory entry.
    Put32(out, 22);
    // The bitmap header: twice the height, for the colours and the mask.
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height * 2));
    Put16(out, 1);
    Put16(out, 4);
    // Six zero fields fill the header up to its 40 bytes, 16 being written so far.
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (const auto& rgb : palette) {
        // Palette entries are stored blue, green, red, then a zero byte.
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
        out.push_back(0);
    }
    const auto pixel = [&](int x, int y) { return index.at(strings[static_cast<std::size_t>(1 + colours + y)][static_cast<std::size_t>(x)]); };
    // Two pixels share a byte, the left one in the high half: indices 3 and 10 give 0x3A.
    // Transparent pixels take index 0, and the mask hides them.
    for (int y = height - 1; y >= 0; --y) {  // rows run bottom up
        for (int x = 0; x < width; x += 2)
            out.push_back(static_cast<unsigned char>(std::max(pixel(x, y), 0) << 4 | std::max(pixel(x + 1, y), 0)));
    }
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; x += 8) {
            // One bit a pixel, the leftmost highest, set where transparent: only the first of
            // eight gives 0x80.
            unsigned char bits = 0;
            for (int b = 0; b < 8; ++b)
                bits = static_cast<unsigned char>(bits << 1 | (pixel(x + b, y) < 0 ? 1 : 0));
            out.push_back(bits);
        }
    }
    // Opened only once the whole icon is built, so a rejected picture leaves the target untouched.
    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::cerr << "xpm-to-ico: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
