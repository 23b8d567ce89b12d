// The program's entry: installs the embedded resources, makes the one MainApp
// and hands it to the kit, which runs it until the player quits.
#include <memory>

#include "app/MainApp.h"
#include "platform/kiln/core/Resources.h"
#include "resources/EmbeddedResources.h"

int main() {
    kiln::setResourceTable(embeddedResources());
    // The kit owns both and destroys the application when its loop ends. It
    // returns 0 then; a kit that could not open a window (no display) says so
    // and returns its failure status, which the program passes on.
    return kiln::launch(new MainApp, std::make_unique<kiln::RendererGl>(), "MainApp");
}
