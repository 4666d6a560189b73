if (x) {
/* c	
