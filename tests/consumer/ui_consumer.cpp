/*
 * Only checks that the app and view headers build and link into a program that returns 0.
 */
#include "app/AppDelegate.h"
#include "app/ProductionServices.h"
#include "views/PopoverView.h"

int main() {
    return 0;
}
