#pragma once

#include <string>

// One entry of a key-picture layout table. Entries are placed left to right in list order;
// the list position is the key's layout index.
struct LayoutKeyEntry {
    int width = 0;                  // points, including the 1-point margin on each side
    int height = 0;                 // points, including the 2-point inset
    std::string key_standard_name;  // keyboard picture: standard name; picker: drawn label
    int row_num = 0;                // key of the layout's row-y table
    int left_extra_width = 0;       // extra gap before the key, points
    int has_seperator = 0;          // 1 when the layout's key separator precedes the key
    bool first_key = false;         // first key of a visual row: resets the running x
};
