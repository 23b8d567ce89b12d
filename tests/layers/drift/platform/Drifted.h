// Drifted: an index that has drifted from the sections below it.
//
// Sections: [first] [third] [second] [gone] [first]
#pragma once

// -- [first] ----------------------------------------------------------------
// -- [second] ---------------------------------------------------------------
// -- [third] ----------------------------------------------------------------
// == [extra] ================================================================
struct Drifted {
    // -- [second] --
    int again = 0;
};
