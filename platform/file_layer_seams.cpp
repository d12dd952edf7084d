// The file layer's test seams (file_layer_seams.h).
#include "file_layer_seams.h"

namespace quorvel {

FileLayerSeams& fileLayerSeams() {
  static FileLayerSeams seams;
  return seams;
}

}  // namespace quorvel
