/*
 * Prints one greeting; as fuzz input, its first byte 35 gives tab width 14.
 */
#include <stdio.h>

int main(void) {
	puts("hi");   
	return 0;
}
