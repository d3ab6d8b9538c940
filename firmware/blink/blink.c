/* Test image for the firmware writer: blinks the LED on PB5 of an ATmega328P at 16 MHz,
 * 250 ms on, 250 ms off. */
#include <avr/io.h>
#include <util/delay.h>

int main(void)
{
    DDRB |= _BV(DDB5);
    for (;;) {
        PORTB ^= _BV(PORTB5);
        _delay_ms(250);
    }
}
