export type ClassValue = string | number | null | undefined | boolean | ClassValue[] | Record<string, unknown>;

// Joins class names: strings and numbers are kept, lists flattened, an object contributes
// the keys whose value is true; everything else is dropped.
export function cx(...values: ClassValue[]): string {
  const names: string[] = [];
  const collect = (value: ClassValue): void => {
    if (typeof value === 'string') {
      if (value !== '') names.push(value);
    } else if (typeof value === 'number') {
      names.push(String(value));
    } else if (Array.isArray(value)) {
      value.forEach(collect);
    } else if (value !== null && typeof value === 'object') {
      for (const [name, on] of Object.entries(value)) if (on === true) names.push(name);
    }
  };
  values.forEach(collect);
  return names.join(' ');
}
