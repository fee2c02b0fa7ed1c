/* The probe library has no code of interest; it only carries resources. */
int vindrel_probe_marker = 1;
