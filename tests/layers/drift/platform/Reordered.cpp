// Reordered: the right sections, listed in another order.
//
// Sections:
//   [reading]   what comes in
//   [writing]   what goes out

// -- [writing] --------------------------------------------------------------
// -- [reading] --------------------------------------------------------------
