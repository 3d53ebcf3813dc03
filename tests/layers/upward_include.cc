// Compiled as a file of one layer that includes a header of the layer above
// it (LW_UPWARD_HEADER, set by lw_add_layer_tests in cmake/layers.cmake).
// The build must refuse it: a layer sees nothing above itself.
#include LW_UPWARD_HEADER
