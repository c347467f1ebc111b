#include "cfggen/help_texts.h"

#include "common/service.h"

namespace chronex::cfggen {

// Existing file.
const Paragraph kHelpExistingFile = {
    "\n This program uses your answers to generate a file",
    "\n named chronex.cfg in your current default directory.",
    "\n If a file by this name already exists there,",
    "\n this question allows you to stop before the existing",
    "\n file is overwritten, which will happen if you select",
    "\n the Continue option.  If you select Rename, the",
    "\n existing file is renamed to config.old and then",
    "\n a new file named chronex.cfg is produced.",
    "\n The rename will fail if config.old already exists.",
};

// 1a. Dialing mode.
const Paragraph kHelpDialingMode = {
    "\n This question is used to generate responses for the",
    "\n first line of the configuration file.  Tone dialing",
    "\n uses Touch Tone frequencies to dial, pulse dialing",
    "\n simulates a rotary dial telephone and manual dialing",
    "\n means that the user will make the connection outside",
    "\n of the program.",
};

// 1b. Outside line access.
const Paragraph kHelpOutsideLine = {
    "\n Enter n <return> here if you are directly connected",
    "\n to an outside line.  If you need to dial a digit to",
    "\n be connected to an outside line, enter it here.",
    "\n Typical responses are 9 or 8.",
};

// 1c. Long-distance access.
const Paragraph kHelpLongDistance = {
    std::string("\n If you are in the ") + service_area_name + " calling area, then",
    "\n no long distance access is required so answer n.",
    std::string("\n If you are outside of ") + service_area_name + " but in area " +
        service_area_code,
    "\n then usually only the digit 1 is required.",
    std::string("\n If you are outside of area ") + service_area_code + " then some systems",
    std::string("\n require 1 ") + service_area_code + ", while others require only " +
        service_area_code + ".",
    "\n If your system is none of the above, respond with",
    "\n o and you will be prompted for the required string.",
};

// 1d. Accounting codes.
const Paragraph kHelpAccountingCodes = {
    "\n If a billing number or other code is required AFTER",
    "\n the number is dialed, enter it here, terminated with",
    "\n <return>. Use a comma in the string if a 2-second",
    "\n pause if necessary.  If billing number is not required",
    "\n just enter <return>.  The string is not checked.",
};

// 2a. Serial port.
const Paragraph kHelpSerialPort = {
    "\n Enter the port that will be used to connect the",
    "\n computer to the external modem.  Only COM1 or COM2",
    "\n may be used.  If an internal modem is used, it must",
    "\n be configured as connected either via COM1 or COM2",
};

// 2b. Modem responses.
const Paragraph kHelpModemResponses = {
    "\n If the modem echoes commands followed by OK when it",
    "\n is in command mode, then respond E to this query.",
    "\n If the modem does not echo the commands then respond",
    "\n B (for blind dialing).  This capability is usually set",
    "\n by means of switches inside the modem.  If you enter",
    "\n E and the modem in fact does not respond as expected",
    "\n then the program will halt with a message that the",
    "\n modem did not respond.  If you enter B then the",
    "\n program will wait for a response, but will simply",
    "\n continue if no response is received within about",
    "\n 3 seconds.  If you are in doubt, you should use",
    "\n B, but this will bypass some of the error detection",
    "\n capabilities of the program.",
};

// 2c. Transmission speed.
const Paragraph kHelpSpeed = {
    "\n You can select transmission at 300 bits/s using 103-type",
    "\n modems or 1200 bits/s using 212A modems.  The lower speed",
    "\n provides only the hour-minute-second and the telephone",
    "\n line time delay and is intended for users who will use",
    "\n the output pulse capability or the terminator only",
    "\n If 300 bits/s is selected, the clock will not be set",
    "\n The 1200 bits/s service provides the full time and date",
    "\n and is intended primarily for users who want to set the",
    "\n time and date, although output pulses can also be",
    "\n selected in this mode.",
};

// 2d. Printer-port pulse.
const Paragraph kHelpPulse = {
    "\n If you answer yes to this question, a negative pulse",
    "\n will be sent to the line-printer port every second",
    "\n when the on-time character is received from ZAB.",
    "\n The pulse will appear on pin 1 of the female DB25",
    "\n connector used for the line printer.  Pin 25 of the",
    "\n same connector is ground.  You must have a parallel",
    "\n printer adapter configured as LPT1. The program",
    "\n will attempt to ascertain its hardware address",
    "\n and will print a diagnostic if it fails to do so.",
    "\n You should disconnect the line printer if you intend",
    "\n to use this capability. If you answer No, the pulse",
    "\n generating logic is disabled.",
};

// 2e. Setting the clocks.
const Paragraph kHelpSetClocks = {
    "\n If you answer s (or S) to this question, and if you",
    "\n select 1200 bits/s communications, then the time of your",
    "\n computer clock will be set to the ZAB time (converted",
    "\n to local time, if necessary).  If you answwer d (or D)",
    "\n the computer clocks will not be set.  The difference",
    "\n between ZAB time and computer time is displayed in",
    "\n both cases.  Note that neither setting nor comparison",
    "\n are performed at 300 bits/s, since neither the date nor",
    "\n the Daylight Savings Time Flag are transmitted in that",
    "\n mode.",
};

// 2f. Difference file.
const Paragraph kHelpDifferenceFile = {
    "\n If you answer yes to this question, the time",
    "\n differences between the computer clocks and ZAB will be",
    "\n written to file CHRONEX.DIF.  If the file exits, the",
    "\n values will be appended to the end of the file.  If the",
    "\n file does not exist, it will be created.  Each line",
    "\n begins with the date and time of the comparison.  After",
    "\n that comes the offset of the clock stored in memory and",
    "\n finally the CMOS clock if it exists.  If a computer",
    "\n is fast with respect to ZAB, its difference is",
    "\n positive; if slow it is negative.  The letters d, h, m,",
    "\n or s used after each value indicate days, hours,",
    "\n minutes or seconds, respectively.",
};

// 3. Time zone.
const Paragraph kHelpTimeZone = {
    "\n The program converts from Universal Time as received",
    "\n from ZAB to the local time zone of the user using",
    "\n this answer. The conversion is disabled for z, and",
    "\n the computer will be set to Universal (Greenwich)",
    "\n time.  For non-US time zones, the correction may be",
    "\n specified numerically by first responding n and then",
    "\n giving the difference (in hours) between local time",
    "\n and Universal (Greenwich) Time.  Locations West of",
    "\n Greenwich will have negative offsets, while those",
    "\n East of Greenwich will be positive.",
};

// 4. Daylight saving.
const Paragraph kHelpDaylightSaving = {
    "\n The program will set the computer to Daylight",
    "\n Savings Time based on the Daylight Savings Time",
    "\n flag from the received message and your answer to",
    "\n this question.  If you answer y(es), the flag in the",
    "\n received message will be tested and the conversion",
    "\n will be applied if necessary.  If you answer n(o)",
    "\n the received flag will be ignored and only the time",
    "\n zone correction will be applied.",
};

// 5. CMOS clock.
const Paragraph kHelpCmosClock = {
    "\n The program will always set or check the computer",
    "\n clock stored in memory and read by the 'time'",
    "\n and 'date' commands.  If you have an AT-type machine",
    "\n or equivalent, it may also have a second clock that",
    "\n runs from a battery even when the main power is off.",
    "\n If you answer y(es), the program will also set or check",
    "\n this clock.  If you answer n(o), the battery clock will",
    "\n not be set.  Since the time will only be set in the",
    "\n clock that is stored in the volatile computer memory",
    "\n in this case, the time will be lost when the power",
    "\n is turned off.",
};

}  // namespace chronex::cfggen
