// Unindexed: sections, but no index of them.

// -- [alone] ----------------------------------------------------------------
