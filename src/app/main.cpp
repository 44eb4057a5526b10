// The process entry: everything happens in run().

#include "app/run.h"

int main() {
    kinfolio::app::run();
}
