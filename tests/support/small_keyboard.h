#pragma once
// The small keyboard template of the tests: the keys a to z, a..m on row 1
// and n..z on row 2 (indented one column), each key on a finger of its own
// choosing, and ten bar colours. Written as a template file is, so that it
// goes through the same reader as a person's.

// Row 1: a4 b1 c2 d2 e2 f1 g1 h6 i7 j6 k7 l8 m6, every entry colour 14;
// row 2: n6 o8 p9 q4 r1 s3 t1 u6 v1 w3 x3 y6 z4, every entry colour 10.
inline constexpr const char* kSmallTemplate =
    "0 1 2 3\n"
    "13 97 65 4 98 66 1 99 67 2 100 68 2 101 69 2 102 70 1 103 71 1 104 72 6 105 73 7\n"
    "   106 74 6 107 75 7 108 76 8 109 77 6\n"
    "   14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14\n"
    "13 110 78 6 111 79 8 112 80 9 113 81 4 114 82 1 115 83 3 116 84 1 117 85 6\n"
    "   118 86 1 119 87 3 120 88 3 121 89 6 122 90 4\n"
    "   10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10\n"
    "0 0\n"
    "2 3 4 5 6 7 10 11 12 13\n";
