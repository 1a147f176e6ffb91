#include "services/share_manager.h"

namespace brimtol {

void ShareManager::CreateScreenshot() {}

}  // namespace brimtol
