// SPDX-License-Identifier: MIT
#pragma once

// The faces embedded in the program: the Simplified Chinese serif (regular and bold) and sans,
// cut at build time to the characters of the window's texts, so that the console never maps
// the whole CJK families for the few hundred characters it shows.

#include <QString>

namespace pelx::fonts {

// The family names of the embedded subsets, each empty when the program carries none.
struct Subsets
{
    QString serif; // stands in for "宋体", regular and bold
    QString sans;  // the Chinese of the default user-interface face
};

// Adds the embedded subsets to the application's font database; the second and later calls only
// return what the first registered. Call after the application object exists. The subsets hold
// nothing but the window's own characters: they are to be named first among the substitutes of
// a face, with the whole families after them for anything else (a typed word, a path in a hint).
const Subsets &RegisterSubsets();

} // namespace pelx::fonts
