// The process-wide objects of the client, defined in one translation unit so
// that they are constructed in this order and destroyed in reverse order.
