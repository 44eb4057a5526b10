// Time fields: the typed time of day read as HH:MM (24-hour clock).
import { halfWidth, readOk, readProblem, type Read } from "./typed";

export const timeProblemText = "请输入有效的时间，如 08:00";

/** How a word for a part of the day moves the hour typed after it, or null when that hour does not fit the word. */
type DayPart = (hour: number) => number | null;

const morning: DayPart = (hour) => (hour <= 12 ? hour : null);
const afternoon: DayPart = (hour) => (hour >= 1 && hour <= 11 ? hour + 12 : hour >= 12 && hour <= 23 ? hour : null);
// 晚上12点 is midnight, which belongs to the next day: refused rather than guessed.
const evening: DayPart = (hour) => (hour >= 1 && hour <= 11 ? hour + 12 : hour >= 13 && hour <= 23 ? hour : null);

const dayParts: Record<string, DayPart> = {
  凌晨: (hour) => (hour === 12 ? 0 : hour <= 6 ? hour : null),
  清晨: morning,
  早上: morning,
  早晨: morning,
  上午: morning,
  中午: (hour) => (hour === 11 || hour === 12 ? hour : hour >= 1 && hour <= 2 ? hour + 12 : null),
  下午: afternoon,
  傍晚: evening,
  晚上: evening,
  夜里: evening,
};

const chineseDigits: Record<string, number> = { 零: 0, 〇: 0, 一: 1, 二: 2, 两: 2, 三: 3, 四: 4, 五: 5, 六: 6, 七: 7, 八: 8, 九: 9 };

/** A number from 0 to 59 written in digits or in Chinese numerals (八, 十二, 二十三, 三十五), or null. */
function smallNumber(text: string): number | null {
  if (/^\d{1,2}$/.test(text)) return Number(text);
  const match = /^(?:([一二三四五])?(十))?([零〇一二两三四五六七八九])?$/.exec(text);
  if (!match || text === "") return null;
  const [, tens, ten, units] = match;
  return (ten ? (tens ? chineseDigits[tens] : 1) * 10 : 0) + (units ? chineseDigits[units] : 0);
}

const number = "(\\d{1,2}|[零〇一二两三四五六七八九十]{1,3})";
const spoken = new RegExp(
  `^(${Object.keys(dayParts).join("|")})?${number}[点时]` + `(整|半|一刻|三刻|${number}分?)?$`,
);

/** Hours and minutes as HH:MM once both are on the clock, else null. */
function clock(hour: number | null, minute: number | null): string | null {
  if (hour === null || minute === null || hour > 23 || minute > 59) return null;
  return `${String(hour).padStart(2, "0")}:${String(minute).padStart(2, "0")}`;
}

function readSpoken(text: string): string | null {
  const match = spoken.exec(text);
  if (!match) return null;
  const [, part, hourText, rest, minuteText] = match;
  const typedHour = smallNumber(hourText);
  if (typedHour === null) return null;
  const hour = part ? dayParts[part](typedHour) : typedHour;
  const quarters: Record<string, number> = { 整: 0, 半: 30, 一刻: 15, 三刻: 45 };
  const minute = rest === undefined ? 0 : rest in quarters ? quarters[rest] : smallNumber(minuteText);
  return clock(hour, minute);
}

function readDigits(text: string): string | null {
  const separated = /^(\d{1,2})[:.](\d{2})$/.exec(text);
  if (separated) return clock(Number(separated[1]), Number(separated[2]));
  // "8" is an hour; "800" and "0800" are hours and minutes run together.
  if (/^\d{1,2}$/.test(text)) return clock(Number(text), 0);
  if (/^\d{3,4}$/.test(text)) return clock(Number(text.slice(0, -2)), Number(text.slice(-2)));
  return null;
}

/**
 * The time of day typed in a field, as HH:MM, or null when the field is
 * empty. Reads "08:00", "8:00", "0800", "800", "8" and the spoken forms
 * "8点", "8点半", "8点15分", "八点一刻", "下午3点", "晚上9点", in half- or
 * full-width characters. An hour the part of the day does not have
 * ("下午25点", "凌晨9点") is refused.
 */
export function readTime(text: string): Read<string | null> {
  const plain = halfWidth(text).replace(/\s+/g, "");
  if (plain === "") return readOk(null);
  const time = readDigits(plain) ?? readSpoken(plain);
  return time === null ? readProblem(timeProblemText) : readOk(time);
}
